#pragma once
// LZF blocks: literal runs and back references, no header, no length, no
// checksum; whoever stores a block also stores its decoded size.
namespace tool {

// Answers the bytes written, or 0 when the block does not fit `out_len`
// (an output exactly as long as the block does not fit either).
unsigned lzf_compress(const void* in, unsigned in_len, void* out, unsigned out_len);
// Answers the bytes produced, or 0 with errno E2BIG (output too small) or
// EINVAL (damaged block).
unsigned lzf_decompress(const void* in, unsigned in_len, void* out, unsigned out_len);

} // namespace tool
