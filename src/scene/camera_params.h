#pragma once
// Cam_Params.txt, the camera's optional tuning file: text lines of up to 511 characters, each scanned as
// "%s %f" (a token without white space, then a number; anything after the number is ignored, so
// "dtangle:\t\t2.125f;" reads as dtangle 2.125). Keys match by substring of the token, in this order:
//   "dtangle"                       the turn rate
//   "Speed(Start", else "Speed"     the start and current speed, else the base speed
// A token matching both steps sets both. Lines without both items, other tokens, NaN or infinite
// numbers, and a negative turn rate (the view would swing ever further from its target) change nothing.

#include <cstdio>

namespace vm::scene {

struct CameraParams {
    float turnRate = 2.125f;     // 1/second: the fraction of the remaining angle turned per second
    float baseSpeed = 5.75f;     // world units per second; read but never used for motion
    float startSpeed = 0.75f;    // world units per second
    float currentSpeed = 0.75f;  // replaced by the track speeds on the first moving frame
};

inline constexpr int kParamsLineLength = 511;

void ApplyCameraParamsLine(const char* line, CameraParams& params);

// Every line of the stream, read with a 511-character limit (a longer line goes on as the next one).
void ReadCameraParams(std::FILE* file, CameraParams& params);

}  // namespace vm::scene
