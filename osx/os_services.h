#pragma once
// Operating-system services that the utility library reaches through the
// platform layer.

// Opens a file named by a UTF-16 path (converted to the file system's UTF-8,
// at most 2048 bytes) with open(2) flags and mode; -1 with errno on failure.
int wopen(const char16_t* path, int flags, int mode);
