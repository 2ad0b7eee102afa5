# The test programs that run threads: the ones the ThreadSanitizer build (MONTARO_TSAN, `make tsan`)
# builds and runs. A test program whose code starts threads (std::thread, CreateThread,
# AfxBeginThread, a sound device, the playback engine, a loader) belongs here.
set(MONTARO_THREAD_TESTS
  # platform: threads and waits, cross-thread SendMessage and timers, the sound devices and the
  # DirectShow feeder, drawing from several threads, filters that split rows over the cores
  test_platform_base
  test_platform_user
  test_platform_user_x11
  test_platform_mm
  test_platform_gdiplus
  test_platform_imaging
  # modal loops answered from other threads, resources read while modules are switched, a window
  # helper blocked by another thread
  test_platform_mfc
  test_platform_res
  test_reuse_windowhelpers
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
  # the engine run on a thread of the test, the ffmpeg tool and the disc and media tools as
  # processes (each with its reaper thread), the player tool started by its test; the project
  # model's look into media that the ffmpeg tool makes for it
  test_hulffmpeg_transcode
  test_mediamanager
  test_reuse_hultimeline
  test_reuse_dvdmanager
  test_qorplay2
  # the engine: decode, clock, compose and audio threads of playback and production, the mixer
  test_hultimeline_engine
  test_montaro_engine_playback
  test_montaro_media_services
  # effects that split rows over the cores
  test_montaro_compose
  # the editor's threads: the preview player, the clip bin's loader, the effect manager's reference
  # table, the production and recorder workers, the start-up loader
  test_montaro_play
  test_montaro_panels
  test_videoeffect
  test_montaro_output_wizard
  test_export_colours
  test_montaro_paneldialogs
  test_montaro_app
  test_montaro_shell
  test_montaro_taskhost
  # dialogs, message boxes and menus driven from a helper thread while the test sits in their modal
  # loop (tests/support/ModalDriver.h)
  test_montaro_annotation
  test_montaro_clipconfig
  test_montaro_editorseams
  test_montaro_effectpanels
  test_montaro_skin
  test_montaro_survey
  test_montaro_timeline
  test_reuse_filemanager_shell
  test_reuse_gdiplusdrawing
  # the player library (tools/kestrum) through the player loader and Lumivo
  test_dllplayer
  test_lumivo
  # the shipped programs end to end: every thread above at once
  test_endtoend
  test_endtoend_lumivo
  # the same on a real X display (tests/EndToEnd/Display)
  test_display_editor
  test_display_lumivo)
