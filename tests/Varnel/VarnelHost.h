#pragma once

// A test host for the encoder plug-in: loads the built library with dlopen,
// as an outside host would, binds its exports by their exact symbol names,
// and makes the records and pictures the tests feed it.

#include "Varnel/Varnel.h"

#include <memory>
#include <vector>

namespace VarnelHost {

struct Library
{
    void* handle = nullptr;
    int (*GetMultiVersion)(char*) = nullptr;
    const VarnelEncoderEntry* (*GetEncoders)() = nullptr;
    const VarnelFormatEntry* (*GetFileFormats)() = nullptr;
    const VarnelCodecEntry* CodecArray = nullptr;
    const VarnelEncoderEntry* EncoderArray = nullptr;
    const VarnelFormatEntry* FormatArray = nullptr;
    const VarnelStreamEntry* TSAudioEncoders = nullptr;
    const VarnelStreamEntry* TSVideoEncoders = nullptr;
    const MuxParam* m_MuxParam = nullptr;
    VarnelCreateEncoderFn CreateEncoder = nullptr;
    VarnelEncodeFn Encode = nullptr;
    VarnelDestroyEncoderFn DestroyEncoder = nullptr;
    VarnelGetXPSDataFn GetXPSData = nullptr;
    VarnelCreateMediaFileFn CreateMediaFile = nullptr;
    VarnelWriteVideoPacketFn WriteVideoPacket = nullptr;
    VarnelWriteAudioPacketFn WriteAudioPacket = nullptr;
    VarnelCloseMediaFileFn CloseMediaFile = nullptr;
    VarnelWriteVosDataFn WriteVosData = nullptr;
    VarnelWritezXPSDataFn WritezXPSData = nullptr;
    void (*SetMuxParam)(MuxParam*) = nullptr;

    // The names of the symbols that did not resolve (empty when all did).
    std::vector<std::string> missing;
};

// Loads the library once per process; null handle on failure.
const Library& library();

// The FourCC of a four-character text.
uint32_t fourCC(const char* code);

// A zeroed record with the video part set.
std::unique_ptr<EncodeParam> makeParam(const char* videoFourCC, int width, int height, double frameRate,
                                       int bitRate, bool isVBR = false, const char* container = nullptr);

// Planar 4:2:0 pictures of a moving pattern, so that motion and intra coding
// both have work.
struct Picture
{
    int width = 0;
    int height = 0;
    std::vector<uint8_t> y, u, v;
    MEDIA_FRAME frame{};
};
std::unique_ptr<Picture> makePicture(int width, int height, int index);

} // namespace VarnelHost
