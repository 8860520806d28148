# Which instruction-set files the renderer is built with, by the target
# architecture (never the build machine's): x86_64 (SSE2, SSE4.1, AVX2 and
# the CPUID query), aarch64 (NEON) or portable (the scalar loops alone).
string(TOLOWER "${CMAKE_SYSTEM_PROCESSOR}" tarnwick_processor)
if(tarnwick_processor MATCHES "^(x86_64|amd64)$")
  set(TARNWICK_TARGET_LEVELS x86_64)
elseif(tarnwick_processor MATCHES "^(aarch64|arm64)$")
  set(TARNWICK_TARGET_LEVELS aarch64)
else()
  set(TARNWICK_TARGET_LEVELS portable)
endif()
message(STATUS "Tarnwick row loops for ${CMAKE_SYSTEM_PROCESSOR}: ${TARNWICK_TARGET_LEVELS}")
