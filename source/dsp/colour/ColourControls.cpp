#include "ColourControls.h"

#include <algorithm>

namespace ColourControls
{
void interpolate (const float* values, int numControls, int samplesPerControl, int start, int length, float* out)
{
    if (samplesPerControl == 2)
    {
        // m = i / 2 exactly: the fraction is 0 for even i and 0.5 for odd i. Away from the last
        // control, value k and value k + 1 are neighbours, and the pairs of outputs vectorise.
        int j = 0;
        if (start % 2 == 0)
        {
            const int pairs = std::max (0, std::min (length / 2, numControls - 1 - start / 2));
            const float* v = values + start / 2;
            for (int p = 0; p < pairs; ++p)
            {
                const float step = v[p + 1] - v[p];
                out[2 * p] = v[p] + step * 0.0f;
                out[2 * p + 1] = v[p] + step * 0.5f;
            }
            j = 2 * pairs;
        }

        for (; j < length; ++j)
        {
            const int i = start + j;
            const int k = std::min (i >> 1, numControls - 1);
            const int k1 = std::min (k + 1, numControls - 1);
            out[j] = values[k] + (values[k1] - values[k]) * ((i & 1) != 0 ? 0.5f : 0.0f);
        }
        return;
    }

    for (int j = 0; j < length; ++j)
    {
        const int i = start + j;
        const float m = (float) i / (float) samplesPerControl;
        const int k = std::clamp (i / samplesPerControl, 0, numControls - 1);
        const int k1 = std::min (k + 1, numControls - 1);
        out[j] = values[k] + (values[k1] - values[k]) * (m - (float) k);
    }
}
} // namespace ColourControls
