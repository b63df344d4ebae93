#pragma once
// The elementary functions the game decides with, in our own arithmetic: only +, −, ×, ÷, sqrt
// and exact bit operations, so that every build (glibc or the browser's C library, any
// conforming compiler with contraction off) gives the same bits and a replay verifies anywhere.
// The C libraries' sin, cos, atan2, exp and pow differ in their last bits.
//
// The float forms work in double and round once at the end, so they are correctly rounded but
// for the rarest near-halfway cases. sin and cos reduce their argument exactly enough for
// |x| < 8e8 radians; beyond that (floats 64 apart) they stay deterministic but lose accuracy.

namespace cf::portable {

double sin(double x);
double cos(double x);
float sin(float x);
float cos(float x);
// Special values as the C library's atan2: atan2(±0, +0) = ±0, atan2(±0, −0) = ±π.
float atan2(float y, float x);
float asin(float x);
float exp(float x);
float exp2(float x);
// Special values as the C library's pow (pow(x, 0) = 1, a negative base needs a whole exponent).
float pow(float x, float y);
// sqrt(x² + y²) without overflow for any two floats; infinite when either is.
float hypot(float x, float y);

}  // namespace cf::portable
