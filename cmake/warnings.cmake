# Warnings and sanitizers shared by every target of ours.
add_library(td_options INTERFACE)
target_compile_options(td_options INTERFACE -Wall -Wextra -Wpedantic -Wshadow=local -Wno-unused-parameter)
if(TD_WERROR)
  target_compile_options(td_options INTERFACE -Werror)
endif()
if(TD_SANITIZE)
  target_compile_options(td_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(td_options INTERFACE -fsanitize=address,undefined)
endif()
target_compile_definitions(td_options INTERFACE TD_DATA_DIR_DEFAULT="${CMAKE_SOURCE_DIR}/data"
                                                TD_VERSION="${PROJECT_VERSION}")
