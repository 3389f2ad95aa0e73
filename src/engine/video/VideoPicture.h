#pragma once

#include "engine/picture/PictureLoader.h"
#include "engine/video/VideoError.h"
#include "engine/video/VideoSource.h"

#include <QString>

// A frame of a video as a page's picture: what the page shows and its set-up
// is read with (the crop's limits follow its size), made as the export's cut
// reads every frame.
namespace VideoPicture {

struct Loaded
{
    PictureLoader::Result picture; // as a picture's load gives it; its problem says why it failed
    VideoProbe probe;              // the video's, once it was read
    VideoError error;              // why the video or the frame could not be read
};

// Frame i_Frame (from 0) of the video i_Path.
Loaded Load(const QString& i_Path, qint64 i_Frame = 0);

} // namespace VideoPicture
