// Built into every test program of the sanitizer build, so that the options
// hold however a test is started (ctest, a debugger, by hand); options in the
// environment still win. The leak suppressions name only third-party libraries.
extern "C" {

const char* __asan_default_options() { return "detect_leaks=1"; }

const char* __lsan_default_options() {
  return "suppressions=" QUILLERY_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }

}  // extern "C"
