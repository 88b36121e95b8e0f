// A Lottie animation's JSON through the steps the "lottie" behavior takes
// when its data arrives: load (no cache, so every input is parsed), read the
// size, frame count and rate, and render frame 0 (and the last frame) into a
// bitmap of at most 512 × 512 pixels. A crash here is a crash inside rlottie.
#include <rlottie.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string json(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<rlottie::Animation> a = rlottie::Animation::loadFromData(json, "", "", false);
    if (!a || a->totalFrame() == 0 || !(a->frameRate() > 0)) return 0;
    size_t w = 0, h = 0;
    a->size(w, h);
    w = std::clamp<size_t>(w, 1, 512);
    h = std::clamp<size_t>(h, 1, 512);
    std::vector<uint32_t> pixels(w * h);
    rlottie::Surface surface(pixels.data(), w, h, w * 4);
    a->renderSync(0, surface, true);
    a->renderSync(a->totalFrame() - 1, surface, true);
    return 0;
}
