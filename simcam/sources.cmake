# Sources of the simulated camera's core that build on every platform: the Windows library and the
# native build of fuzz/ both take them from here. Paths are relative to this folder.
set(SIMCAM_PORTABLE_SOURCES
  calls.cpp
  device.cpp
  control_file.cpp
  frame_clock.cpp
  scene.cpp
  render.cpp
  auto_controls.cpp
  frame_output.cpp
  playback.cpp
  bmp_reader.cpp
  jpeg.cpp
  iris_finder.cpp
)
# The eye painter and the evaluation set drawn from it, and the eye model, a second source of eye
# stills made apart from the painter.
set(SIMCAM_EYES_SOURCES
  eye_painter.cpp
  eye_samples.cpp
  eye_model.cpp
)
