// C exports of the raw 512-byte block transfer (see block/transfer.h).
#include "block/transfer.h"
#include "frame/boundary.h"

using durnix::Guarded;
namespace blk = durnix::block;

DURNIX_API int32_t RBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count, uint8_t* buffer,
                           int32_t bufferBytes) {
  return Guarded<int32_t>(DURNIX_BLOCK_ERROR, [&] {
    return blk::ReadBlocks(blk::SgTransport(), hostAdapter, targetId, block, count, buffer, bufferBytes);
  });
}

DURNIX_API int32_t WBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count,
                           const uint8_t* buffer, int32_t bufferBytes) {
  return Guarded<int32_t>(DURNIX_BLOCK_ERROR, [&] {
    return blk::WriteBlocks(blk::SgTransport(), hostAdapter, targetId, block, count, buffer, bufferBytes);
  });
}

DURNIX_API int32_t GetDiskDeviceInfoinDLL(uint8_t* buffer, int32_t bufferBytes, int32_t hostAdapter,
                                          int32_t targetId) {
  return Guarded<int32_t>(DURNIX_BLOCK_ERROR, [&] {
    return blk::InquiryDevice(blk::SgTransport(), buffer, bufferBytes, hostAdapter, targetId);
  });
}
