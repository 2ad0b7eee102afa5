# The test programs that run threads: the ones the ThreadSanitizer build (MONTARO_TSAN, `make tsan`)
# builds and runs. A test program whose code starts threads (std::thread, CreateThread,
# AfxBeginThread, a sound device, the playback engine, a loader) belongs here.
set(MONTARO_THREAD_TESTS
  # platform: threads and waits, cross-thread SendMessage and timers, the sound devices and the
  # DirectShow feeder, drawing from several threads, filters that split rows over the cores
  test_platform_base
  test_platform_user
  test_platform_mm
  test_platform_gdiplus
  test_platform_imaging
  # the MPEG audio player library and the audio layer (PCM playback and mixing, MP3 playback threads)
  test_madplayer
  test_reuse_audio_manager
  test_reuse_audio_madplay
  test_reuse_audio_players
  # processes and their reaper, the FFmpeg engine, the media reader and writer, the recording container
  test_reuse_processmanager
  test_reuse_control
  test_reuse_systemhelpers
  test_hulffmpeg
  test_media_reader
  test_media_writer
  test_reuse_qorman
  test_reuse_image_transitions
  # the engine: decode, clock, compose and audio threads of playback and production, the mixer
  test_hultimeline_engine
  test_montaro_engine_playback
  # the editor's threads: the preview player, the clip bin's loader, the effect manager's reference
  # table, the production and recorder workers, the start-up loader
  test_montaro_play
  test_montaro_panels
  test_videoeffect
  test_montaro_output_wizard
  test_montaro_paneldialogs
  test_montaro_app
  # the player library (tools/kestrum) through the player loader and Lumivo
  test_dllplayer
  test_lumivo)
