// Sanitizer defaults of every fuzz target, plus any its velto_fuzz() line adds (the
// environment's ASAN_OPTIONS still take precedence).
//
// The readers report a failed read by throwing, and before every throw AddressSanitizer sweeps
// the thread's whole fake stack (where it keeps frames to catch uses after return). At its
// default size that sweep took a large share of the time of an input that fails to read; a
// fake stack a sixteenth as large still holds the frames of the targets' call chains (the rare
// deeper frame falls back to the real stack), so returns stay checked at a fraction of the cost.

#ifndef VELTO_FUZZ_ASAN_OPTIONS
#define VELTO_FUZZ_ASAN_OPTIONS ""
#endif

extern "C" const char* __asan_default_options() {
  return "max_uar_stack_size_log=16" VELTO_FUZZ_ASAN_OPTIONS;
}
