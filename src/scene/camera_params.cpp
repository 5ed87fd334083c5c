/*
 * Reads the camera tuning text line by line into CameraParams; a line that does not parse leaves
 * every field as it was.
 */
#include "scene/camera_params.h"

#include <cmath>
#include <cstring>

namespace vm::scene {

void ApplyCameraParamsLine(const char* line, CameraParams& params) {
    char token[kParamsLineLength + 1] = {};
    float value = 0;
    // Width 511 fits token's 512 bytes, and a token can be no longer than its line.
    if (std::sscanf(line, "%511s %f", token, &value) != 2 || !std::isfinite(value)) return;
    if (std::strstr(token, "dtangle") && value >= 0) params.turnRate = value;
    if (std::strstr(token, "Speed(Start")) {
        params.startSpeed = value;
        params.currentSpeed = value;
    } else if (std::strstr(token, "Speed")) {
        params.baseSpeed = value;
    }
}

void ReadCameraParams(std::FILE* file, CameraParams& params) {
    // fgets stores at most 511 characters plus the terminator.
    char line[kParamsLineLength + 1];
    while (std::fgets(line, sizeof line, file)) ApplyCameraParamsLine(line, params);
}

}  // namespace vm::scene
