// Damage target: a picture file loaded into a picture the way the start
// menu loads its background, through sdlimage.dll (PNG, JPEG and BMP).
#include "support/fuzz/FuzzTarget.h"

#include "YUVPicture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const mvxfuzz::ScratchFile file("picture.img");
    static YUVPicture picture(64, 48, YUVPicture::RGB);
    if (!file.write(data, size))
        return 0;
    picture.LoadImage(file.path(), 0, 0, picture.width, picture.height);
    return 0;
}
