// Cam_Params.txt: any bytes, read through a stream as the saver reads the file, leave every value
// finite and the turn rate not negative.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scene/camera_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data), size, "r");
    if (!file) return 0;
    vm::scene::CameraParams params;
    vm::scene::ReadCameraParams(file, params);
    std::fclose(file);
    if (!std::isfinite(params.turnRate) || params.turnRate < 0 || !std::isfinite(params.baseSpeed) ||
        !std::isfinite(params.startSpeed) || params.currentSpeed != params.startSpeed)
        std::abort();
    return 0;
}
