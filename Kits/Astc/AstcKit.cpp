#include "Kits/Astc/AstcKit.h"

#include <astcenc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace astckit
{
namespace
{
std::atomic<bool> s_Initialized{false};
std::atomic<int> s_InitializeCount{0};
std::atomic<ErrorHandler> s_ErrorHandler{nullptr};

struct CachedContext
{
    astcenc_context* context = nullptr;
    std::mutex use; // one image at a time per context
};

// Indexed by block width and height.
CachedContext s_Contexts[kMaxBlockSide + 1][kMaxBlockSide + 1];
std::mutex s_CreateLock;

void ReportError(int line)
{
    if (ErrorHandler handler = s_ErrorHandler.load())
        handler(__FILE__, line);
}

const int kValidSizes[][2] = {{4, 4}, {5, 4},  {5, 5},  {6, 5},  {6, 6},   {8, 5},   {8, 6},
                              {8, 8}, {10, 5}, {10, 6}, {10, 8}, {10, 10}, {12, 10}, {12, 12}};

// The cached context of a block size, created on first use.
CachedContext* GetContext(int blockWidth, int blockHeight)
{
    if (!IsValidBlockSize(blockWidth, blockHeight))
        return nullptr;
    CachedContext& cached = s_Contexts[blockWidth][blockHeight];
    std::lock_guard<std::mutex> guard(s_CreateLock);
    if (!cached.context)
    {
        astcenc_config config;
        if (astcenc_config_init(ASTCENC_PRF_LDR, unsigned(blockWidth), unsigned(blockHeight), 1, ASTCENC_PRE_FASTEST,
                                ASTCENC_FLG_DECOMPRESS_ONLY, &config) != ASTCENC_SUCCESS ||
            astcenc_context_alloc(&config, 1, &cached.context) != ASTCENC_SUCCESS)
        {
            cached.context = nullptr;
            ReportError(__LINE__);
            return nullptr;
        }
    }
    return &cached;
}

// Decodes into a contiguous RGBA image of width x height texels.
bool DecodeContiguous(CachedContext& cached, const uint8_t* data, size_t dataSize, int width, int height,
                      uint8_t* texels)
{
    void* slice = texels;
    astcenc_image image;
    image.dim_x = unsigned(width);
    image.dim_y = unsigned(height);
    image.dim_z = 1;
    image.data_type = ASTCENC_TYPE_U8;
    image.data = &slice;
    const astcenc_swizzle identity = {ASTCENC_SWZ_R, ASTCENC_SWZ_G, ASTCENC_SWZ_B, ASTCENC_SWZ_A};
    std::lock_guard<std::mutex> guard(cached.use);
    astcenc_decompress_reset(cached.context);
    if (astcenc_decompress_image(cached.context, data, dataSize, &image, &identity, 0) != ASTCENC_SUCCESS)
    {
        ReportError(__LINE__);
        return false;
    }
    return true;
}
} // namespace

void Initialize()
{
    if (s_Initialized.exchange(true))
        return;
    s_InitializeCount.fetch_add(1);
}

bool IsInitialized()
{
    return s_Initialized.load();
}

int GetInitializeCount()
{
    return s_InitializeCount.load();
}

void SetErrorHandler(ErrorHandler handler)
{
    s_ErrorHandler.store(handler);
}

bool IsValidBlockSize(int blockWidth, int blockHeight)
{
    for (const int* size : kValidSizes)
        if (size[0] == blockWidth && size[1] == blockHeight)
            return true;
    return false;
}

bool PhysicalToSymbolic(const uint8_t bytes[16], int blockWidth, int blockHeight, SymbolicBlock& block)
{
    CachedContext* cached = GetContext(blockWidth, blockHeight);
    if (!cached)
        return false;
    std::memcpy(block.bytes, bytes, 16);
    block.blockWidth = blockWidth;
    block.blockHeight = blockHeight;
    astcenc_block_info* info = new (std::nothrow) astcenc_block_info;
    if (!info)
        return false;
    bool ok;
    {
        std::lock_guard<std::mutex> guard(cached->use);
        ok = astcenc_get_block_info(cached->context, bytes, info) == ASTCENC_SUCCESS;
    }
    block.isErrorBlock = ok ? info->is_error_block : true;
    block.isConstantBlock = ok && info->is_constant_block;
    delete info;
    if (!ok)
        ReportError(__LINE__);
    return true;
}

bool DecompressSymbolicBlock(const SymbolicBlock& block, DecodedBlock& decoded)
{
    decoded.blockWidth = block.blockWidth;
    decoded.blockHeight = block.blockHeight;
    CachedContext* cached = GetContext(block.blockWidth, block.blockHeight);
    if (!cached)
        return false;
    return DecodeContiguous(*cached, block.bytes, 16, block.blockWidth, block.blockHeight, decoded.texels);
}

Image* AllocateImage(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    Image* image = new (std::nothrow) Image;
    if (!image)
        return nullptr;
    image->width = width;
    image->height = height;
    image->texels = new (std::nothrow) uint8_t[size_t(width) * size_t(height) * 4];
    if (!image->texels)
    {
        delete image;
        return nullptr;
    }
    return image;
}

void FillImagePadding(Image*)
{
}

void WriteImageBlock(Image* image, const DecodedBlock& decoded, int x, int y)
{
    if (!image)
        return;
    for (int row = 0; row < decoded.blockHeight && y + row < image->height; ++row)
    {
        if (y + row < 0 || x >= image->width)
            continue;
        const int columns = std::min(decoded.blockWidth, image->width - x);
        std::memcpy(image->texels + (size_t(y + row) * size_t(image->width) + size_t(x)) * 4,
                    decoded.texels + size_t(row) * size_t(decoded.blockWidth) * 4, size_t(columns) * 4);
    }
}

void DestroyImage(Image* image)
{
    if (!image)
        return;
    delete[] image->texels;
    delete image;
}

bool DecompressImage(const uint8_t* data, size_t dataSize, int blockWidth, int blockHeight, int width, int height,
                     uint8_t* destination, size_t pitch, int destinationHeight)
{
    if (!data || !destination || width <= 0 || height <= 0 || destinationHeight <= 0 || pitch < size_t(width) * 4)
        return false;
    CachedContext* cached = GetContext(blockWidth, blockHeight);
    if (!cached)
        return false;
    const size_t blocks =
        size_t((width + blockWidth - 1) / blockWidth) * size_t((height + blockHeight - 1) / blockHeight);
    if (dataSize < blocks * 16)
        return false;
    if (pitch == size_t(width) * 4 && destinationHeight >= height)
        return DecodeContiguous(*cached, data, blocks * 16, width, height, destination);
    Image* image = AllocateImage(width, height);
    if (!image)
        return false;
    const bool decoded = DecodeContiguous(*cached, data, blocks * 16, width, height, image->texels);
    if (decoded)
        for (int row = 0; row < std::min(height, destinationHeight); ++row)
            std::memcpy(destination + size_t(row) * pitch, image->texels + size_t(row) * size_t(width) * 4,
                        size_t(width) * 4);
    DestroyImage(image);
    return decoded;
}
} // namespace astckit
