/*
 * Builds fixture paths and turns IFO models or images into written bytes for the tests. The
 * rewrite functions load an image into a model and hand it to writeModel, which returns as many
 * bytes as the writer's cursor advanced. An empty vector signals failure along this path, and
 * writeRewrittenFolder turns it into an error text.
 */
#include "IfoTestUtil.h"

#include "FileUtil.h"
#include "IfoWriter.h"
#include "support/GuardedBuffer.h"

namespace ifotest {

std::string dvdFile(const std::string& name)
{
    return mvxtest::fixtureDir() + "mpegdvd\\dvd\\VIDEO_TS\\" + name;
}

std::string ifoFixture(const std::string& name)
{
    return mvxtest::fixtureDir() + "mpegdvd_ifo\\" + name;
}

namespace {

// The size is the distance the cursor moved from the start of buffer, so the cursor must have been
// built on this same buffer. When ok is false the cursor may stand past the capacity, so it is not
// used.
Bytes take(Bytes& buffer, const qorv::ByteCursor& cursor, bool ok)
{
    if (!ok)
        return Bytes();
    buffer.resize(std::size_t(cursor.pos() - buffer.data()));
    return buffer;
}

}  // namespace

Bytes writeModel(const qorv::ifo::VmgInfo& info, std::uint32_t capacity)
{
    Bytes buffer(capacity, 0);
    qorv::ByteCursor cursor(buffer.data());
    const qorv::ifo::Vmgi parsed = qorv::ifo::writeVmgi(cursor, info, capacity);
    // An unbound mat means that the image did not fit into capacity.
    return take(buffer, cursor, parsed.mat.isBound());
}

Bytes writeModel(const qorv::ifo::VtsInfo& info, std::uint32_t capacity)
{
    Bytes buffer(capacity, 0);
    qorv::ByteCursor cursor(buffer.data());
    const qorv::ifo::Vtsi parsed = qorv::ifo::writeVtsi(cursor, info, capacity);
    return take(buffer, cursor, parsed.mat.isBound());
}

Bytes rewriteVmg(const Bytes& image)
{
    qorv::ifo::VmgInfo info;
    if (qorv::ifo::loadVmgInfo(image.data(), int(image.size()), &info) != 0)
        return Bytes();
    return writeModel(info, 1000000);
}

Bytes rewriteVts(const Bytes& image)
{
    qorv::ifo::VtsInfo info;
    if (qorv::ifo::loadVtsInfo(image.data(), int(image.size()), &info) != 0)
        return Bytes();
    return writeModel(info, 1000000);
}

bool writeRewrittenFolder(const std::string& folder, std::string& error)
{
    struct File {
        const char* name;
        bool vmg;
    };
    for (const File& f : {File{"VIDEO_TS", true}, File{"VTS_01_0", false}}) {
        const Bytes original = mvxtest::readWholeFile(dvdFile(std::string(f.name) + ".IFO"));
        if (original.empty()) {
            error = std::string("cannot read ") + f.name + ".IFO";
            return false;
        }
        const Bytes image = f.vmg ? rewriteVmg(original) : rewriteVts(original);
        if (image.empty()) {
            error = std::string("cannot rewrite ") + f.name + ".IFO";
            return false;
        }
        // Both files get the same bytes. A failed or short write ends the run and leaves the files
        // written before it in place.
        for (const char* ext : {".IFO", ".BUP"}) {
            const std::string name = folder + f.name + ext;
            if (qorv::writeFile(name, image.data(), int(image.size())) != int(image.size())) {
                error = "cannot write " + name;
                return false;
            }
        }
    }
    return true;
}

}  // namespace ifotest
