/*
 * Claims a fresh folder under the system temporary directory on construction and deletes it with
 * its contents on destruction.
 */
#include "TemporaryFolder.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace
{
juce::File claimFolder (const juce::String& prefix)
{
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile (prefix + "-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    // mkdtemp fills in the six X's in place and creates the folder atomically; on failure no
    // folder exists and construction throws.
    if (mkdtemp (pattern.data()) == nullptr)
        throw std::runtime_error ("cannot create a temporary folder for " + prefix.toStdString());
    return juce::File (pattern);
}
} // namespace

TemporaryFolder::TemporaryFolder (const juce::String& prefix) : folder (claimFolder (prefix))
{
}

TemporaryFolder::~TemporaryFolder()
{
    folder.deleteRecursively();
}
