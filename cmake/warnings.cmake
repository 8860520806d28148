# Warnings every target of the project is built with.
add_library(tarnwick_warnings INTERFACE)
target_compile_options(tarnwick_warnings INTERFACE -Wall -Wextra -Wpedantic)
if(TARNWICK_WARNINGS_AS_ERRORS)
  target_compile_options(tarnwick_warnings INTERFACE -Werror)
endif()
