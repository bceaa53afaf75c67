# Every target of the project links about_warnings privately.
add_library(about_warnings INTERFACE)
target_compile_options(about_warnings INTERFACE -Wall -Wextra $<$<BOOL:${ABOUT_WERROR}>:-Werror>)
