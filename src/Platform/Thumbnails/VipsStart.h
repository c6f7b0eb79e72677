#pragma once

namespace Velmora::Platform::VipsStart {

// Starts libvips once, with only the loaders built into it (JPEG, PNG, GIF, TIFF, WebP, SVG
// and the like). Throws when it cannot start.
void Start();

// Starts libvips if needed and adds, once, the loaders it keeps in modules of their own
// (HEIF and AVIF, JPEG XL, ImageMagick's formats such as BMP, PDF, slide scans). Loading them
// maps and sets up those libraries, about 14 MB, which most pictures never need.
void LoadModuleLoaders();

} // namespace Velmora::Platform::VipsStart
