#pragma once

#include <juce_core/juce_core.h>

// Keeps a folder read-only for as long as this lives, for every user, root included. Permission
// bits do not stop root, who runs the tests in CI, so on Linux the folder is made immutable
// instead (as `chattr +i` does): nothing inside it can then be created, renamed or deleted by
// anyone until the flag is cleared again.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder (juce::File folderToProtect);
    ~ReadOnlyFolder();

    ReadOnlyFolder (const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator= (const ReadOnlyFolder&) = delete;

    // False when the folder could not be made read-only: a test that relies on it must fail.
    bool holds() const { return madeReadOnly; }

private:
    juce::File folder;
    bool madeReadOnly = false;
};
