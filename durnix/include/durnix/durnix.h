// durnix: the plain C interface of the native helper library.
//
// Every routine takes fixed-width integers and caller-owned buffers together with their sizes, never reads
// or writes outside what it was given, reports failure only through its result and never throws across
// this boundary. Counts are in the unit each routine names (bytes or 16-bit samples). Samples are signed
// 16-bit in the machine's (little-endian) order. Texts are zero-terminated.
#pragma once
#include <stdint.h>

#if defined(DURNIX_BUILDING)
#if defined(__cplusplus)
#define DURNIX_API extern "C" __attribute__((visibility("default")))
#else
#define DURNIX_API __attribute__((visibility("default")))
#endif
#elif defined(__cplusplus)
#define DURNIX_API extern "C"
#else
#define DURNIX_API
#endif

/* Version of the interface; bumped when an export changes shape. */
DURNIX_API int32_t DurnixVersion(void);

/* ---- Sample-buffer routines ------------------------------------------------------------------------ */

/* Swaps the two bytes of every whole 16-bit word of bytes[0 .. length-1]; a trailing odd byte stays. */
DURNIX_API void SwapArray(uint8_t* bytes, int32_t length);
/* Reverses the three bytes of every whole 3-byte group; 1 or 2 trailing bytes stay. */
DURNIX_API void SwapArray24(uint8_t* bytes, int32_t length);
/* Reverses the order of the whole 16-bit samples (each keeps its byte order); a trailing odd byte stays. */
DURNIX_API void Reverse(uint8_t* bytes, int32_t length);
/* Pass p (0 .. passes-1) scales samples p, 2p+1, 3p+2, ... (step p+1) by 32767 / peak (whole-number factor)
   when their peak is above 0 and below 32767. Returns passes. */
DURNIX_API int32_t Normalize(int16_t* samples, int32_t count, int32_t passes);
/* Writes 2 x channelBytes bytes into out (left frame bytes, then right). mode bit 0 swaps the bytes of the
   left samples, bit 1 those of the right; other modes act as 0. floor(channelBytes / 2) whole frames; for an
   odd channelBytes the last left byte and the last right byte go to out[2cb-2] and out[2cb-1]. Returns 17. */
DURNIX_API int32_t Interleave(uint8_t* out, const uint8_t* left, const uint8_t* right, int32_t channelBytes,
                              int32_t mode);
/* The inverse of Interleave: reads 2 x channelBytes bytes, writes channelBytes bytes to each channel.
   Returns 18. */
DURNIX_API int32_t UnInterleave(const uint8_t* in, uint8_t* left, uint8_t* right, int32_t channelBytes,
                                int32_t mode);
/* AND of the whole parts of a and b as 64-bit integers, read back as an unsigned 64-bit number. */
DURNIX_API double BitwiseDouble(double a, double b);
/* Adds 1 to the library's counter and returns the new value (1 on the first call). */
DURNIX_API int32_t CheckGlobal(void);

/* ---- Dot products and noise -------------------------------------------------------------------------
   DotProduct: *sum += a[0] x b[0] + ... + a[count-1] x b[count-1] (products summed in double precision).
   DotProductStrided: the same with a read at a[0], a[stride], a[2 x stride], ... (stride >= 1; a holds
   (count - 1) x stride + 1 values). Nothing happens for a null pointer or a count of 0 or less.
   NoiseStep: the next value of the 32-bit noise register: 53 right shifts, each adding the feedback mask
   0x80200003 (XOR) when the bit shifted out was 1. 0 stays 0. */
DURNIX_API void DotProduct(const float* a, const float* b, int32_t count, float* sum);
DURNIX_API void DotProductStrided(const float* a, int32_t stride, const float* b, int32_t count, float* sum);
DURNIX_API uint32_t NoiseStep(uint32_t state);

/* ---- Emphasis filters (in place; count = 16-bit values in the array, both channels for stereo) --------
   Arrays shorter than a filter accepts (mono 15 / 19, stereo 30 / 38 values) are left unchanged. All
   return 1. */
DURNIX_API int32_t Preemph(int16_t* samples, int32_t count);
DURNIX_API int32_t PreemphStereo(int16_t* samples, int32_t count);
DURNIX_API int32_t Deemph(int16_t* samples, int32_t count);
DURNIX_API int32_t DeemphStereo(int16_t* samples, int32_t count);
DURNIX_API int32_t Deemph2(int16_t* samples, int32_t count);

/* ---- Resampler ----------------------------------------------------------------------------------------
   Converts inputBytes / 2 mono samples from rateIn to rateOut (windowed-sinc polyphase filter, delay
   compensated, saturated to 16 bits). cutoff: the fraction of the lower Nyquist frequency kept when the
   rate goes down (0 < cutoff < 1). Returns the number of samples written to output, which holds
   outputBytes bytes. With output NULL nothing is written and the number of samples that would be written
   is returned. Returns 0 (writing nothing) for equal rates, a non-positive rate, a bad cutoff or an output
   too small for the whole result. */
DURNIX_API int32_t ResampleWave(const uint8_t* input, uint8_t* output, int32_t rateIn, int32_t rateOut,
                                float cutoff, int32_t inputBytes, int32_t outputBytes);

/* ---- Raw block transfer -------------------------------------------------------------------------------
   Reads or writes count 512-byte blocks from block number `block` of the device at hostAdapter/targetId;
   buffer holds bufferBytes bytes (at least count x 512). Result 0 when the transfer completed, otherwise a
   failure status (DURNIX_BLOCK_*). */
#define DURNIX_BLOCK_DONE 0
#define DURNIX_BLOCK_ABORTED 2
#define DURNIX_BLOCK_ERROR 4
#define DURNIX_BLOCK_INVALID_COMMAND 0x80
#define DURNIX_BLOCK_INVALID_ADAPTER 0x81
#define DURNIX_BLOCK_NO_DEVICE 0x82
#define DURNIX_BLOCK_NO_TRANSPORT (-1) /* no way to reach SCSI devices on this machine */
DURNIX_API int32_t RBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count,
                           uint8_t* buffer, int32_t bufferBytes);
DURNIX_API int32_t WBinDLL(int32_t hostAdapter, int32_t targetId, int32_t block, int32_t count,
                           const uint8_t* buffer, int32_t bufferBytes);
/* Copies the 64 bytes of standard inquiry data into buffer (bufferBytes >= 64) and returns its first byte
   (peripheral qualifier and type, 0..255); a failure returns a DURNIX_BLOCK_* status other than 0. */
DURNIX_API int32_t GetDiskDeviceInfoinDLL(uint8_t* buffer, int32_t bufferBytes, int32_t hostAdapter,
                                          int32_t targetId);

/* ---- Giga and WaveFrame decoding -----------------------------------------------------------------------
   Decodes one compressed Giga block of blockBytes bytes into `values` 16-bit samples (frames x channels,
   interleaved for stereo) in out, which holds at least `values` samples. Returns the full block size of the
   block's kind (4098, 2054, 8194, 6150 or 4106), or 0 - writing nothing - for an unknown mode pair, a
   channel count other than 1 or 2, or a block shorter than `values` requires. DecompressGigaWave is the
   older variant that takes the difference bytes unsigned. */
DURNIX_API int32_t DecompressGigaWaveMB(const uint8_t* block, int32_t blockBytes, int16_t* out, int32_t values,
                                        int32_t channels);
DURNIX_API int32_t DecompressGigaWave(const uint8_t* block, int32_t blockBytes, int16_t* out, int32_t values,
                                      int32_t channels);
/* Decodes the low 16 bits of code as a WaveFrame sample word. */
DURNIX_API int16_t GetWaveFrameSample(int32_t code);

/* ---- Kontakt XML container -----------------------------------------------------------------------------
   GetKontaktXML: inflates the XML of the container at path into out (capacity bytes). On success *length
   receives the byte count; on any failure (cannot open, short header, unknown magic, damaged or truncated
   stream, text longer than capacity) *length and out are left as they were. Always returns 89.
   PutKontaktXML: writes length bytes of xml as a container of the kind (1 instrument, 2 multi, 3), with
   headerLength in the header's length field. The file is written beside its final name and renamed into
   place, so a failure leaves no partial file and an old file untouched. */
#define DURNIX_KONTAKT_WRITTEN 0
#define DURNIX_KONTAKT_CANNOT_CREATE 1
#define DURNIX_KONTAKT_BAD_ARGUMENT 2   /* no path or text, negative length, unknown kind */
#define DURNIX_KONTAKT_HEADER_FAILED 6  /* the header was not written in full */
#define DURNIX_KONTAKT_DATA_FAILED 7    /* deflating or writing the compressed text failed */
DURNIX_API int32_t GetKontaktXML(const char* path, uint8_t* out, int32_t capacity, int32_t* length);
DURNIX_API int16_t PutKontaktXML(const char* path, const uint8_t* xml, int32_t length, int32_t headerLength,
                                 int32_t kind);

/* ProbeKontaktFile: opens the container at path and reads its header. *kind receives its kind by the
   magic (1 instrument, 2 multi, 3; 0 when the magic is accepted neither little-endian nor byte-reversed)
   and *reversed 1 when the header was byte-reversed (big-endian), else 0; either may be NULL. Result: 0 the
   header was read, 1 the file cannot be opened, 2 the header is short (kind and reversed then 0). */
#define DURNIX_PROBE_READ 0
#define DURNIX_PROBE_CANNOT_OPEN 1
#define DURNIX_PROBE_SHORT_HEADER 2
DURNIX_API int32_t ProbeKontaktFile(const char* path, int32_t* kind, int32_t* reversed);

/* ---- ReCycle slices ------------------------------------------------------------------------------------
   Renders slice `slice` (0-based) or all slices (-1) of the ReCycle file at path through the REX shared
   library at 44,100 Hz and writes each as prefix + "Slice_%03d.wav" (1-based number). Returns the file's
   slice count, or 0 when the library, the file or its information could not be had (nothing written). The
   library is found by the name or absolute path in the environment variable VELUNOR_REX_LIBRARY, else by
   the name "REX Shared Library.so" on the library search path. Progress goes to the standard output. */
DURNIX_API int32_t ExtractRecycle(const char* path, const char* prefix, int32_t slice, int32_t unused);
DURNIX_API int32_t GetRecycleInfo(void);
