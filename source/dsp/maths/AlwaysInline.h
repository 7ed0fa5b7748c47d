#pragma once

// Marks a helper that must dissolve into its caller: the maths kernels and the vector helpers,
// whose wide vectors never cross a call and whose code is built for the instruction set of the
// function they land in.
#if defined(__GNUC__)
 #define TOLLOVANE_ALWAYS_INLINE inline __attribute__ ((always_inline))
#else
 #define TOLLOVANE_ALWAYS_INLINE inline
#endif

// The same for a lambda, written after its parameters: [&] (int i) TOLLOVANE_ALWAYS_INLINE_LAMBDA { ... }.
// A lambda called from several places of a loop is otherwise left out of line, and built for the
// baseline instruction set rather than for the function it serves.
#if defined(__GNUC__)
 #define TOLLOVANE_ALWAYS_INLINE_LAMBDA __attribute__ ((always_inline))
#else
 #define TOLLOVANE_ALWAYS_INLINE_LAMBDA
#endif
