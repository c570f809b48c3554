// CIE 1931 2-degree colour-matching functions as a multi-lobe Gaussian fit.
#pragma once

namespace color {

double cmfXBar(double nm);
double cmfYBar(double nm);
double cmfZBar(double nm);

}  // namespace color
