#include "Runtime/Textures/Codecs/JpegDecoder.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>

#include "Runtime/Textures/TextureFormat.h"

struct JpegErrorManager
{
    jpeg_error_mgr library;
    jmp_buf jump;
};

// The progress monitor: the library's record first, then the decoder it reports for.
struct JpegProgress
{
    jpeg_progress_mgr library;
    JpegDecoder* decoder;
};

namespace
{
const size_t kSourceBufferSize = 65536;

// The source manager: the library's record first, then what the callbacks need.
struct JpegSource
{
    jpeg_source_mgr library;
    JpegDecoder* decoder;
    JOCTET* buffer;
};

void ErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

void InitSource(j_decompress_ptr)
{
}

void TermSource(j_decompress_ptr)
{
}

boolean FillInputBuffer(j_decompress_ptr info)
{
    JpegSource* source = reinterpret_cast<JpegSource*>(info->src);
    source->library.next_input_byte = source->buffer;
    source->library.bytes_in_buffer = source->decoder->FillBuffer(source->buffer, kSourceBufferSize);
    return TRUE;
}

void SkipInputData(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    size_t remaining = static_cast<size_t>(count);
    while (remaining > source->bytes_in_buffer)
    {
        remaining -= source->bytes_in_buffer;
        FillInputBuffer(info);
    }
    source->next_input_byte += remaining;
    source->bytes_in_buffer -= remaining;
}

// Called as the library reads: each scan of a progressive file is another full pass over the
// image, so a small file of thousands of scans would keep the decoder busy for seconds.
void MonitorProgress(j_common_ptr info)
{
    if (!info->is_decompressor)
        return;
    const j_decompress_ptr decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number <= kMaxJpegScans)
        return;
    reinterpret_cast<JpegProgress*>(info->progress)->decoder->RefuseScans(decompress->input_scan_number);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// The steps that call libjpeg live in functions whose frames hold no object with a destructor:
// a library error longjmps back to their setjmp.

bool CreateAndReadHeader(jpeg_decompress_struct* info, JpegErrorManager* errors, JpegDecoder* decoder)
{
    info->err = jpeg_std_error(&errors->library);
    errors->library.error_exit = &ErrorExit;
    if (setjmp(errors->jump))
        return false;
    jpeg_CreateDecompress(info, JPEG_LIB_VERSION, sizeof(struct jpeg_decompress_struct));
    // The library's own working memory (a progressive file keeps every coefficient) stays within
    // the decoded-size setting too: past it the library fails instead of allocating.
    info->mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(GetMaxDecodedImageBytes(), LONG_MAX));
    JpegProgress* progress = static_cast<JpegProgress*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegProgress)));
    std::memset(progress, 0, sizeof(*progress));
    progress->library.progress_monitor = &MonitorProgress;
    progress->decoder = decoder;
    info->progress = &progress->library;
    JpegSource* source = static_cast<JpegSource*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegSource)));
    // Two bytes beyond the buffer for the end-of-image marker of a short read.
    source->buffer = static_cast<JOCTET*>(
        (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, kSourceBufferSize + 2));
    source->decoder = decoder;
    source->library.init_source = &InitSource;
    source->library.fill_input_buffer = &FillInputBuffer;
    source->library.skip_input_data = &SkipInputData;
    source->library.resync_to_restart = &jpeg_resync_to_restart;
    source->library.term_source = &TermSource;
    info->src = &source->library;
    FillInputBuffer(info);
    return jpeg_read_header(info, TRUE) == JPEG_HEADER_OK && info->image_height != 0;
}

bool StartDecompress(jpeg_decompress_struct* info, JpegErrorManager* errors, J_COLOR_SPACE space)
{
    if (setjmp(errors->jump))
        return false;
    info->out_color_space = space;
    return jpeg_start_decompress(info) == TRUE;
}

bool ReadLines(jpeg_decompress_struct* info, JpegErrorManager* errors, uint8_t* destination, int32_t rowBytes,
               bool flipRows, uint32_t height)
{
    if (setjmp(errors->jump))
        return false;
    while (info->output_scanline < info->output_height)
    {
        const uint32_t index = info->output_scanline;
        const uint32_t row = flipRows ? height - 1 - index : index;
        JSAMPROW line = destination + static_cast<size_t>(row) * static_cast<size_t>(rowBytes);
        if (jpeg_read_scanlines(info, &line, 1) != 1)
            return false;
    }
    jpeg_finish_decompress(info);
    return true;
}

bool ColorSpaceFor(int32_t format, J_COLOR_SPACE& space, int32_t& bytesPerPixel)
{
    switch (format)
    {
        case kTexFormatRGB24:
            space = JCS_RGB;
            bytesPerPixel = 3;
            return true;
        case kTexFormatRGBA32:
            space = JCS_EXT_RGBA;
            bytesPerPixel = 4;
            return true;
        case kTexFormatARGB32:
            space = JCS_EXT_ARGB;
            bytesPerPixel = 4;
            return true;
        case kTexFormatBGR24:
            space = JCS_EXT_BGR;
            bytesPerPixel = 3;
            return true;
        case kTexFormatBGRA32:
            space = JCS_EXT_BGRA;
            bytesPerPixel = 4;
            return true;
        default: return false;
    }
}
} // namespace

JpegDecoder::~JpegDecoder()
{
    FreeStructures();
}

void JpegDecoder::FreeStructures()
{
    if (m_Info)
    {
        if (m_Info->err)
            m_WarningCount = static_cast<int32_t>(m_Info->err->num_warnings);
        jpeg_destroy_decompress(m_Info);
        delete m_Info;
    }
    delete m_ErrorManager;
    m_Info = nullptr;
    m_ErrorManager = nullptr;
}

void JpegDecoder::Fail()
{
    SetError();
    FreeStructures();
}

void JpegDecoder::RefuseScans(int32_t scans)
{
    Refuse("The JPEG has more than " + std::to_string(kMaxJpegScans) + " scans (" + std::to_string(scans) +
           " read so far)");
}

size_t JpegDecoder::FillBuffer(uint8_t* buffer, size_t capacity)
{
    size_t count = ReadStream(buffer, capacity);
    if (count < capacity)
    {
        buffer[count++] = 0xFF;
        buffer[count++] = JPEG_EOI;
    }
    return count;
}

void JpegDecoder::ReadHeader()
{
    if (m_Error)
        return;
    FreeStructures();
    m_Info = new (std::nothrow) jpeg_decompress_struct;
    m_ErrorManager = new (std::nothrow) JpegErrorManager;
    if (!m_Info || !m_ErrorManager)
        return Fail();
    std::memset(m_Info, 0, sizeof(*m_Info));
    std::memset(m_ErrorManager, 0, sizeof(*m_ErrorManager));
    if (!CreateAndReadHeader(m_Info, m_ErrorManager, this) ||
        !AcceptableSize(m_Info->image_width, m_Info->image_height))
        return Fail();
    m_Width = m_Info->image_width;
    m_Height = m_Info->image_height;
}

void JpegDecoder::Decode(void* destination, int32_t rowBytes, bool flipRows, int32_t textureFormat)
{
    if (m_Error || !m_Info)
        return;
    J_COLOR_SPACE space;
    int32_t bytesPerPixel;
    if (!ColorSpaceFor(textureFormat, space, bytesPerPixel) || !DestinationFits(destination, rowBytes, bytesPerPixel))
        return Fail();
    if (!StartDecompress(m_Info, m_ErrorManager, space) || m_Info->output_width != m_Width ||
        m_Info->output_height != m_Height || static_cast<int64_t>(m_Info->output_components) != bytesPerPixel)
        return Fail();
    if (!ReadLines(m_Info, m_ErrorManager, static_cast<uint8_t*>(destination), rowBytes, flipRows, m_Height))
        return Fail();
    FreeStructures();
}
