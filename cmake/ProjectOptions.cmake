# One interface target carries the language level and warnings for every target of the project.
add_library(twinsift_options INTERFACE)
target_compile_features(twinsift_options INTERFACE cxx_std_20)
target_compile_options(twinsift_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wno-missing-field-initializers
  $<$<BOOL:${TWINSIFT_WERROR}>:-Werror>)
set(CMAKE_CXX_EXTENSIONS OFF)
