#include "util/fs/user_dirs.h"

#include "util/env.h"
#include "util/fs/detail/path_forms.h"
#include "util/fs/fd_io.h"
#include "util/fs/path.h"

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace about {
namespace {

constexpr const char* keys[] = {
    "XDG_DESKTOP_DIR=",  "XDG_DOCUMENTS_DIR=", "XDG_DOWNLOAD_DIR=",    "XDG_MUSIC_DIR=",
    "XDG_PICTURES_DIR=", "XDG_VIDEOS_DIR=",    "XDG_PUBLICSHARE_DIR=",
};

constexpr std::size_t value_limit = 1023;

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool is_name_start(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool is_name_char(char c) {
    return is_name_start(c) || (c >= '0' && c <= '9');
}

// Splits a settings value into shell words and joins them with single
// spaces. Only quoting, backslashes and variable references are understood;
// "$(...)" and backquotes are ordinary text, so nothing is ever run.
class word_expander {
  public:
    std::string expand(const std::string& text) {
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (quote_ == '\'') {
                if (c == '\'') {
                    quote_ = 0;
                } else {
                    word_.push_back(c);
                }
                ++i;
            } else if (c == '\\' && i + 1 < text.size()) {
                start_word();
                word_.push_back(text[i + 1]);
                i += 2;
            } else if (c == '"') {
                start_word();
                quote_ = quote_ == '"' ? 0 : '"';
                ++i;
            } else if (c == '\'' && quote_ == 0) {
                start_word();
                quote_ = '\'';
                ++i;
            } else if (c == '$') {
                i = reference(text, i);
            } else if (is_blank(c) && quote_ == 0) {
                end_word();
                ++i;
            } else {
                start_word();
                word_.push_back(c);
                ++i;
            }
        }
        end_word(); // an unclosed quote ends with the text
        std::string joined;
        for (std::size_t w = 0; w < words_.size(); ++w) {
            joined += (w == 0 ? "" : " ") + words_[w];
        }
        return joined;
    }

  private:
    void start_word() { in_word_ = true; }

    void end_word() {
        if (in_word_) {
            words_.push_back(word_);
        }
        word_.clear();
        in_word_ = false;
    }

    // Expands $NAME or ${NAME} at text[at]; returns where scanning goes on.
    // Anything else after "$" is kept as written.
    std::size_t reference(const std::string& text, std::size_t at) {
        std::string name;
        std::size_t next = at + 1;
        if (next < text.size() && text[next] == '{') {
            const auto close = text.find('}', next + 1);
            if (close != std::string::npos) {
                name = text.substr(next + 1, close - next - 1);
                next = close + 1;
            }
            bool valid = !name.empty() && is_name_start(name[0]);
            for (const char c : name) {
                valid = valid && is_name_char(c);
            }
            if (!valid) {
                name.clear();
            }
        } else if (next < text.size() && is_name_start(text[next])) {
            while (next < text.size() && is_name_char(text[next])) {
                name.push_back(text[next]);
                ++next;
            }
        }
        if (name.empty()) {
            start_word();
            word_.push_back('$');
            return at + 1;
        }
        insert_value(env_get(name));
        return next;
    }

    // A value inside double quotes is one piece of the word; an unquoted
    // one is split at blanks, as a shell does.
    void insert_value(const std::string& value) {
        if (quote_ == '"') {
            start_word();
            word_ += value;
            return;
        }
        for (const char c : value) {
            if (is_blank(c)) {
                end_word();
            } else {
                start_word();
                word_.push_back(c);
            }
        }
    }

    std::vector<std::string> words_;
    std::string word_;
    bool in_word_ = false;
    char quote_ = 0;
};

std::string expand_value(const std::string& value) {
    std::string expanded = word_expander().expand(value);
    const auto newline = expanded.find('\n');
    if (newline != std::string::npos) {
        expanded.resize(newline);
    }
    if (expanded.size() > value_limit) {
        expanded.resize(value_limit);
    }
    return expanded;
}

// The settings file for reading, when it is a regular file (or a link to
// one); -1 otherwise. The open does not block, so a FIFO at the path, even
// one put there after any test of the path, cannot stall the call until some
// writer comes. The path is built from HOME's value, which is not expanded
// again.
int open_settings(const std::string& path) {
    const std::string normalised = fs_detail::normalize_expanded(path);
    if (normalised.empty()) {
        return -1;
    }
    const int fd = ::open(normalised.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        fd_close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::string user_directory(int kind) {
    if (kind < 0 || kind > 6) {
        return {};
    }
    const std::string key = keys[kind];
    const std::string settings = env_get("HOME") + "/.config/user-dirs.dirs";
    std::string result;
    const int fd = open_settings(settings);
    if (fd >= 0) {
        while (!fd_at_end(fd)) {
            const std::string line = fd_read_line(fd);
            fd_read_raw_line(fd);
            if (line.size() < key.size()) {
                continue;
            }
            const auto found = line.find(key);
            if (found == std::string::npos) {
                continue;
            }
            // Expanded once, like a shell word: a "${" that quoting kept or
            // a variable's value brought in is part of the name.
            const std::string value =
                fs_detail::normalize_expanded(expand_value(line.substr(found + key.size())));
            struct stat st;
            if (!value.empty() && (::stat(value.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
                std::error_code ec;
                std::filesystem::create_directories(value, ec);
            }
            result = value;
        }
        fd_close(fd);
    }
    if (result.empty()) {
        return path_directory_form(result);
    }
    return result.back() == '/' ? result : result + "/";
}

std::string user_directory_desktop() {
    return user_directory(user_directory_kind_desktop);
}
std::string user_directory_documents() {
    return user_directory(user_directory_kind_documents);
}
std::string user_directory_downloads() {
    return user_directory(user_directory_kind_downloads);
}
std::string user_directory_music() {
    return user_directory(user_directory_kind_music);
}
std::string user_directory_pictures() {
    return user_directory(user_directory_kind_pictures);
}
std::string user_directory_videos() {
    return user_directory(user_directory_kind_videos);
}
std::string user_directory_public_share() {
    return user_directory(user_directory_kind_public_share);
}

} // namespace about
