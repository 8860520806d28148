# TARNWICK_SANITIZE applies to every target, so the host library, the module and
# the tests share one sanitizer runtime.
if(TARNWICK_SANITIZE)
  add_compile_options(-fsanitize=${TARNWICK_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
  add_link_options(-fsanitize=${TARNWICK_SANITIZE})
endif()

# Fuzz builds count the edges of every target, so a fuzzer is guided by the
# branches of the host library and of the module it loads, not only by its
# own. Comparisons are traced in the fuzzers alone: traced, the palette
# searches that every establish runs would take most of each run.
if(TARNWICK_BUILD_FUZZERS)
  add_compile_options(-fsanitize-coverage=inline-8bit-counters,pc-table)
endif()
