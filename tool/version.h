#pragma once
// The engine's version numbers, for every layer: index 0 to 3 are the parts
// of the version 5.0.2.25, index 4 the build revision; any other index 0.
constexpr unsigned module_version(unsigned index) {
    constexpr unsigned parts[] = {5, 0, 2, 25, 10562};
    return index < 5 ? parts[index] : 0;
}
