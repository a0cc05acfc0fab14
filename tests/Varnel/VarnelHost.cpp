/*
 * Loads the library under test once, looks up its exports by name and keeps them as typed pointers
 * in one shared Library, through which the tests make their calls. Failures are collected in its
 * missing list and not thrown, so a test must find that list empty before it calls anything. The
 * other functions build the input: zeroed parameters with the requested fields set, and pictures
 * whose content depends on size and index alone.
 */
#include "VarnelHost.h"

#include <cstring>
#include <dlfcn.h>

namespace VarnelHost {

namespace {

// T is deduced from the member, so functions and exported data share this one lookup.
template <class T> void bind(Library& lib, T& target, const char* symbol)
{
    target = reinterpret_cast<T>(dlsym(lib.handle, symbol));
    if (!target)
        lib.missing.push_back(symbol);
}

Library load()
{
    Library lib;
    // RTLD_NOW makes unresolved symbols fail here and not at a later call.
    lib.handle = dlopen(VARNEL_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib.handle) {
        lib.missing.push_back(dlerror());
        return lib;
    }
    bind(lib, lib.GetMultiVersion, "GetMultiVersion");
    bind(lib, lib.GetEncoders, "GetEncoders");
    bind(lib, lib.GetFileFormats, "GetFileFormats");
    bind(lib, lib.CodecArray, "CodecArray");
    bind(lib, lib.EncoderArray, "EncoderArray");
    bind(lib, lib.FormatArray, "FormatArray");
    bind(lib, lib.TSAudioEncoders, "TSAudioEncoders");
    bind(lib, lib.TSVideoEncoders, "TSVideoEncoders");
    bind(lib, lib.m_MuxParam, "m_MuxParam");
    // The names a host binds: they carry the argument types.
    bind(lib, lib.CreateEncoder, "_Z13CreateEncoderjPK11EncodeParam");
    bind(lib, lib.Encode, "_Z6EncodePvPK11MEDIA_FRAMEPPS0_S_");
    bind(lib, lib.DestroyEncoder, "_Z14DestroyEncoderPv");
    bind(lib, lib.GetXPSData, "_Z10GetXPSDataPvPPhPiS1_S2_");
    bind(lib, lib.CreateMediaFile, "_Z15CreateMediaFilePKwPK11EncodeParam");
    bind(lib, lib.WriteVideoPacket, "_Z16WriteVideoPacketPvPK11MEDIA_FRAME");
    bind(lib, lib.WriteAudioPacket, "_Z16WriteAudioPacketPvPK11MEDIA_FRAMEPi");
    bind(lib, lib.CloseMediaFile, "_Z14CloseMediaFilePvPFaS_jxxES_");
    bind(lib, lib.WriteVosData, "_Z12WriteVosDataPvPhi");
    bind(lib, lib.WritezXPSData, "_Z13WritezXPSDataPvPhiS0_i");
    bind(lib, lib.SetMuxParam, "_Z11SetMuxParamP8MuxParam");
    return lib;
}

} // namespace

const Library& library()
{
    // Initialised at the first call and kept until exit; the handle is not closed, so the pointers
    // stay valid.
    static const Library lib = load();
    return lib;
}

// Keeps the characters in memory order, as makeParam does; code must hold at least four bytes.
uint32_t fourCC(const char* code)
{
    uint32_t value = 0;
    std::memcpy(&value, code, 4);
    return value;
}

std::unique_ptr<EncodeParam> makeParam(const char* videoFourCC, int width, int height, double frameRate,
                                       int bitRate, bool isVBR, const char* container)
{
    auto param = std::make_unique<EncodeParam>();
    std::memset(param.get(), 0, sizeof(EncodeParam));
    std::memcpy(&param->video.dwFourCC, videoFourCC, 4);
    param->video.nWidth = width;
    param->video.nHeight = height;
    param->video.dFrameRate = frameRate;
    param->video.nBitrate = bitRate;
    param->video.bIsVBR = isVBR ? 1 : 0;
    if (container)
        std::memcpy(&param->dwFourCC, container, 4);
    return param;
}

// The frame points into the Picture's own planes, so the Picture must outlive each use of its
// frame.
std::unique_ptr<Picture> makePicture(int width, int height, int index)
{
    auto p = std::make_unique<Picture>();
    p->width = width;
    p->height = height;
    // Chroma is halved both ways, rounding up: a width of 5 gives 3.
    const int cw = (width + 1) / 2;
    const int ch = (height + 1) / 2;
    p->y.resize(size_t(width) * height);
    p->u.resize(size_t(cw) * ch);
    p->v.resize(size_t(cw) * ch);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            // Squares of 32 pixels that move 4 pixels left per picture, giving the encoders motion
            // to code.
            const bool square = ((col + index * 4) / 32 + row / 32) % 2 == 0;
            p->y[size_t(row) * width + col] =
                uint8_t(square ? 200 - (row % 64) : 40 + ((col * 3 + index) % 90));
        }
    }
    for (int row = 0; row < ch; ++row) {
        for (int col = 0; col < cw; ++col) {
            p->u[size_t(row) * cw + col] = uint8_t(64 + ((col + index * 2) % 128));
            p->v[size_t(row) * cw + col] = uint8_t(192 - ((row + index) % 128));
        }
    }
    p->frame.pY = p->y.data();
    p->frame.pU = p->u.data();
    p->frame.pV = p->v.data();
    p->frame.nWidth = width;
    p->frame.nHeight = height;
    return p;
}

} // namespace VarnelHost
