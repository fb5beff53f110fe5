// Raw 512-byte block transfer to SCSI devices. No transport is wired in yet: every transfer reports
// DURNIX_BLOCK_NO_TRANSPORT and leaves the caller's buffer untouched.
#include "frame/boundary.h"

DURNIX_API int32_t RBinDLL(int32_t /*hostAdapter*/, int32_t /*targetId*/, int32_t /*block*/, int32_t /*count*/,
                           uint8_t* /*buffer*/, int32_t /*bufferBytes*/) {
  return DURNIX_BLOCK_NO_TRANSPORT;
}

DURNIX_API int32_t WBinDLL(int32_t /*hostAdapter*/, int32_t /*targetId*/, int32_t /*block*/, int32_t /*count*/,
                           const uint8_t* /*buffer*/, int32_t /*bufferBytes*/) {
  return DURNIX_BLOCK_NO_TRANSPORT;
}

DURNIX_API int32_t GetDiskDeviceInfoinDLL(uint8_t* /*buffer*/, int32_t /*bufferBytes*/, int32_t /*hostAdapter*/,
                                          int32_t /*targetId*/) {
  return DURNIX_BLOCK_NO_TRANSPORT;
}
