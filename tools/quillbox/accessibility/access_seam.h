/* The seam between quillbox's window and its accessibility module
 * (quillbox-access.so), which holds the accessible tree and the AT-SPI
 * bridge. The window loads the module only once a screen reader is known to
 * be on, so nothing of GLib or ATK is mapped otherwise; this header is all the
 * two share, in C so that the module's side stays plain to load.
 *
 * The window calls start once, then publish with a snapshot of what it shows
 * after each frame that may have changed it; the module copies what it needs
 * before publish returns, and works on a thread of its own. Actions a screen
 * reader asks for come back through the callback given to start, on the
 * module's thread. */
#ifndef QUILLBOX_ACCESS_SEAM_H
#define QUILLBOX_ACCESS_SEAM_H

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever the structures below change, so that a window and a module
 * of different builds never misread each other. */
#define QUILLBOX_ACCESS_VERSION 3
/* The module's one exported symbol: a function of type quillbox_access_entry_fn. */
#define QUILLBOX_ACCESS_ENTRY "quillbox_access_entry"

enum quillbox_access_focus {
    QUILLBOX_ACCESS_FOCUS_NONE = 0,
    QUILLBOX_ACCESS_FOCUS_TEXT = 1,
    QUILLBOX_ACCESS_FOCUS_COPY = 2,
    QUILLBOX_ACCESS_FOCUS_OK = 3
};

enum quillbox_access_action { QUILLBOX_ACCESS_CLICK_COPY = 1, QUILLBOX_ACCESS_CLICK_OK = 2 };

struct quillbox_access_rect {
    int x, y, width, height;
};

struct quillbox_access_snapshot {
    const char* caption; /* the window's title, UTF-8 */
    const char* text;    /* the message as shown, lines split at line feeds */
    /* The window on the screen. Where the window system does not tell where
     * its windows are (Wayland), x and y are 0 and origin_known is 0: every
     * position given is then relative to the window. */
    struct quillbox_access_rect window;
    int origin_known;
    /* Relative to the window, in the same units as `window`: */
    struct quillbox_access_rect text_area; /* where the lines are drawn */
    int line_height;                       /* the first line at text_area.y */
    struct quillbox_access_rect copy_button;
    struct quillbox_access_rect ok_button;
    const char* copy_label; /* "Copy", or "Copied" for a while after copying */
    int focus;              /* a quillbox_access_focus */
    int active;             /* whether the window has the keyboard focus */
    /* Where the text's caret is: its line (from 0) and its place in that line
     * in characters. With the focus on the text, that line is what has it. */
    int caret_line;
    int caret_column;
    /* Each line's top, relative to the window (line_count of them, read
     * before publish returns); none: the lines follow each other line_height
     * apart from text_area.y. */
    const int* line_tops;
    int line_count;
    /* What is selected in the text, from its start to its stop as (line,
     * column in characters); start equal to stop: nothing. */
    int selection_start_line, selection_start_column;
    int selection_stop_line, selection_stop_column;
};

typedef void (*quillbox_access_action_fn)(void* context, int action);

struct quillbox_access_module {
    int version; /* QUILLBOX_ACCESS_VERSION */
    /* Starts the tree and the bridge to the accessibility bus named by
     * AT_SPI_BUS_ADDRESS. Nonzero when that cannot be done: the window then
     * goes on without it. */
    int (*start)(quillbox_access_action_fn on_action, void* context);
    void (*publish)(const struct quillbox_access_snapshot* snapshot);
};

typedef const struct quillbox_access_module* (*quillbox_access_entry_fn)(void);

#ifdef __cplusplus
}
#endif

#endif
