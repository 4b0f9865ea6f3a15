# A test that stands for tests that cannot run in this build: ctest shows it as
# skipped, and its output gives the reason.
function(add_skipped_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"$1\"; exit 77" sh "${reason}")
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()

set(BRAMTOK_COM_LEFT_OUT
  "BRAMTOK.COM was left out of this build: no GCC with 16-bit x86 code generation was found, or BRAMTOK_BUILD_COM is OFF")
