#include "KernelAccuracy.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// tollovane-fastmath-sweep [--stride N] [--engine-range] [KERNEL...]
//
// Every float of each kernel's domain (or every N-th) through the fast maths kernels against the
// long double reference: the largest error in ulps and where, how many results are not the
// nearest float, and whether every instruction-set level gave the scalar result bit for bit.
// Exits with 1 when a kernel passes its bound or a level differs. Takes some minutes.
namespace
{
void printUsage()
{
    std::puts ("usage: tollovane-fastmath-sweep [--stride N] [--engine-range] [KERNEL...]\n"
               "kernels: tanh atan exp exp2 decibelsToGain log2 gainToDecibels (default: all)");
}

bool wanted (const char* name, int argc, char** argv, int firstName)
{
    if (firstName >= argc)
        return true;
    for (int i = firstName; i < argc; ++i)
        if (std::strcmp (argv[i], name) == 0)
            return true;
    return false;
}
} // namespace

int main (int argc, char** argv)
{
    std::uint32_t stride = 1;
    bool engineRange = false;
    int firstName = 1;
    for (; firstName < argc && argv[firstName][0] == '-'; ++firstName)
    {
        const std::string option = argv[firstName];
        if (option == "--stride" && firstName + 1 < argc)
            stride = (std::uint32_t) std::max (1L, std::strtol (argv[++firstName], nullptr, 10));
        else if (option == "--engine-range")
            engineRange = true;
        else
        {
            printUsage();
            return option == "--help" ? 0 : 2;
        }
    }

    std::printf ("%-15s %-25s %12s %12s %15s %12s %10s %6s %8s\n", "kernel", "range", "inputs", "largest ulp",
                 "at", "not nearest", "levels", "bound", "seconds");
    bool passed = true;
    for (const auto& kernel : KernelAccuracy::kernels())
    {
        if (! wanted (kernel.name, argc, argv, firstName))
            continue;
        const auto range = engineRange ? kernel.engineRange : kernel.domain;
        const auto started = std::chrono::steady_clock::now();
        const auto result = KernelAccuracy::sweep (kernel, range, stride);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;

        const bool withinBound = result.largestUlps <= kernel.boundUlps && result.vectorDifferences == 0;
        passed = passed && withinBound;
        char rangeText[64];
        std::snprintf (rangeText, sizeof rangeText, "[%.7g, %.7g]", (double) range.lowest, (double) range.highest);
        std::printf ("%-15s %-25s %12llu %12.4f %15.9g %11.5f%% %10s %6.3f %8.1f%s\n", kernel.name, rangeText,
                     (unsigned long long) result.inputs, result.largestUlps, (double) result.worstInput,
                     100.0 * (double) result.notNearest / (double) result.inputs,
                     result.vectorDifferences == 0 ? "alike" : "DIFFER", kernel.boundUlps, took.count(),
                     withinBound ? "" : "  FAILED");
        std::fflush (stdout);
    }
    return passed ? 0 : 1;
}
