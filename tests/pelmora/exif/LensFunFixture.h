// The lens tests' databases: a small one written into a scratch folder, and Debian's.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace pm_test {

// Supplies the lens tests with folders to load from: a scratch folder filled with a small
// hand-written database, or the place where Debian's data lies. Folder names carry the process id,
// so test programs running side by side do not collide. Within one process the same name gives the
// same folder and empties it first, so tests that overlap need different names. The caller removes
// the folder.
inline std::filesystem::path scratch_folder(const std::string &name) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("pelmora-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Debian's lens data, as set-up copies it (or where the package installs it); empty when absent.
inline std::filesystem::path debian_database() {
  // The copy in the source tree wins over the installed package. One well-known file stands for
  // the whole set, so an empty folder does not count as present.
  for (const char *p : {PM_SOURCE_DIR "/res/pelmora/lensfun", "/usr/share/lensfun/version_1"})
    if (std::filesystem::exists(std::filesystem::path(p) / "slr-canon.xml")) return p;
  return {};
}

// The temporary stream is closed at the end of the statement, so the text is on disk before a
// loader opens the file. An existing file is overwritten; the folder must already exist.
inline void write_text(const std::filesystem::path &path, const std::string &text) { std::ofstream(path) << text; }

// Two files: "b.xml" declares a mount and a camera, "a.xml" holds the lenses
// (one on an undeclared fixed-lens mount), so sorted reading puts a.xml first.
inline void write_fixture_database(const std::filesystem::path &dir) {
  // "Test EF-S" refers to "Test EF" one line before that mount is declared, which makes the loader
  // cope with a forward reference.
  write_text(dir / "b.xml", R"(<lensdatabase version="1">
    <mount><name>Test EF-S</name><compat>Test EF</compat></mount>
    <mount><name>Test EF</name></mount>
    <camera><maker>Canon</maker><model>Canon EOS 30D</model><model lang="en">EOS 30D</model>
        <mount>Test EF-S</mount><cropfactor>1.6</cropfactor></camera>
    <camera><maker>Canon</maker><model>PowerShot S1</model><mount>fixedS1</mount><cropfactor>6.0</cropfactor></camera>
</lensdatabase>)");
  // Tests pick these lenses by index, so their order matters: 0 is the fully calibrated kit lens,
  // 1 its IS twin without any calibration, 2 the Sigma on two mounts and 3 the fixed lens. The kit
  // lens leaves out its focal range and aspect ratio, and its second TCA entry leaves out four
  // terms, so that defaults and values taken from the name are covered. Its numbers are repeated
  // in the expectations of the correction tests.
  write_text(dir / "a.xml", R"(<lensdatabase version="1">
    <lens><maker>Canon</maker><model>Canon EF-S 18-55mm f/3.5-5.6</model><mount>Test EF-S</mount>
        <cropfactor>1.611</cropfactor>
        <calibration>
            <distortion model="ptlens" focal="18" a="0.01" b="-0.03" c="0.02"/>
            <distortion model="ptlens" focal="24" a="0.004" b="-0.01" c="0.005"/>
            <distortion model="ptlens" focal="35" a="0.001" b="0.002" c="-0.004"/>
            <distortion model="ptlens" focal="55" a="0" b="0.001" c="-0.002"/>
            <tca model="poly3" focal="18" vr="1.0003" vb="0.9997" cr="0.0001" cb="-0.0002" br="0.00005" bb="-0.00004"/>
            <tca model="poly3" focal="55" vr="1.0001" vb="0.9999"/>
            <vignetting model="pa" focal="18" aperture="3.5" distance="10" k1="-0.5" k2="0.2" k3="-0.1"/>
            <vignetting model="pa" focal="18" aperture="8" distance="10" k1="-0.2" k2="0.05" k3="0"/>
            <vignetting model="pa" focal="55" aperture="5.6" distance="10" k1="-0.3" k2="0.1" k3="-0.02"/>
        </calibration>
    </lens>
    <lens><maker>Canon</maker><model>Canon EF-S 18-55mm f/3.5-5.6 IS</model><mount>Test EF-S</mount>
        <cropfactor>1.611</cropfactor></lens>
    <lens><maker>Sigma</maker><model>17-70mm f/2.8-4 DC Macro OS HSM</model><mount>Test EF</mount><mount>Nikon F</mount>
        <cropfactor>1.5</cropfactor><aspect-ratio>3:2</aspect-ratio>
        <calibration><distortion model="poly3" focal="17" k1="-0.02"/><tca model="linear" focal="17" kr="1.0002" kb="0.9998"/></calibration>
    </lens>
    <lens><maker>Canon</maker><model>fixed lens</model><model lang="en">fixed lens</model><mount>fixedS1</mount>
        <cropfactor>6.0</cropfactor><aspect-ratio>4:3</aspect-ratio><type>rectilinear</type>
        <calibration><distortion model="poly5" focal="5.8" k1="-0.05" k2="0.01"/></calibration>
    </lens>
</lensdatabase>)");
}

}  // namespace pm_test
