// The user's well-known directories, read from the directory-settings file
// "$HOME/.config/user-dirs.dirs" and returned in directory form.
//
// A directory named there that does not exist yet is created. When the file
// gives no value (missing, unreadable, not a regular file, or without the
// key), the answer is the working directory. Values are expanded like shell
// words ($NAME, ${NAME}, quotes, backslashes) without running a shell or any
// command, and only once: a "${" that quoting keeps or a variable's value
// (HOME's too) brings in is part of the name.
#pragma once

#include <string>

namespace about {

enum user_directory_kind : int {
    user_directory_kind_desktop = 0,      // XDG_DESKTOP_DIR
    user_directory_kind_documents = 1,    // XDG_DOCUMENTS_DIR
    user_directory_kind_downloads = 2,    // XDG_DOWNLOAD_DIR
    user_directory_kind_music = 3,        // XDG_MUSIC_DIR
    user_directory_kind_pictures = 4,     // XDG_PICTURES_DIR
    user_directory_kind_videos = 5,       // XDG_VIDEOS_DIR
    user_directory_kind_public_share = 6, // XDG_PUBLICSHARE_DIR
};

// The user directory of a kind 0 to 6; the empty text for any other kind.
std::string user_directory(int kind);

std::string user_directory_desktop();
std::string user_directory_documents();
std::string user_directory_downloads();
std::string user_directory_music();
std::string user_directory_pictures();
std::string user_directory_videos();
std::string user_directory_public_share();

} // namespace about
