// pelmora::LensName: a lens name taken apart into the tokens that lens matching compares.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelmora {

// Files and the lens database spell one lens in many ways ("EF-S18-55mm
// f/3.5-5.6", "Canon EF-S 18-55mm f/3.5-5.6", "XF35mmF1.4 R", "14-42/F3.5-5.6",
// "24.0-120.0 mm f/4.0"); these are the parts that do not depend on spelling.
struct LensName {
  float min_focal = 0, max_focal = 0;        // mm; 0: the name states none
  float min_aperture = 0, max_aperture = 0;  // f-numbers at the short and the long end; 0: none
  // The other words in lower case: split at blanks, hyphens, slashes and at
  // dots between letters; "MkII", "Mk2" and "Mark II" read as "ii".
  std::vector<std::string> words;
};

// "18-55mm", "50 mm", "18.0-105.0 mm", and a bare range or length right before
// an aperture ("28-300 F3.5", "20/F1.7") give the focal range; "f/3.5-5.6",
// "F4", "f1.8" and "1:1.4" the apertures; "2.8/21" is f/2.8 at 21 mm. Only
// the first of each counts.
LensName parse_lens_name(std::string_view name);

// Whether two lengths or f-numbers read from names stand for the same value:
// within 2 % and 0.05 (names round: "5.6" and "5.7" agree, "1.7" and "1.8" do not).
bool same_lens_value(float a, float b);

}  // namespace pelmora
