// Sample-buffer routines (filled in with the DSP exports).
namespace durnix {}
