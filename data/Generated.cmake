# What the program folder ships besides the copied files: the production wizard's preset lists,
# the pictures drawn by our own picture maker, the clip bin's sample media made by our own FFmpeg
# tool, and the disc tools of the system (DVD authoring and subpicture multiplexing under
# "author", ISO image and burning under "cdrtools"), linked in under the names the disc run starts.
list(APPEND montaro_shipped_folders produse.dat avfor.dat)

set(generated_data "")

# Format catalogue pictures, transition scenes and samples, the sample picture.
set(data_pictures_stamp ${CMAKE_CURRENT_BINARY_DIR}/data_pictures.stamp)
add_custom_command(
  OUTPUT ${data_pictures_stamp}
  COMMAND montaro_datapics ${CMAKE_CURRENT_SOURCE_DIR}/Datas/Transaction.dat ${MONTARO_PROGRAM_DIR}/Datas
  COMMAND ${CMAKE_COMMAND} -E touch ${data_pictures_stamp}
  DEPENDS montaro_datapics ${CMAKE_CURRENT_SOURCE_DIR}/Datas/Transaction.dat
  VERBATIM)
list(APPEND generated_data ${data_pictures_stamp})

# The clip bin's sample video and music: a zooming fractal with a chord, and a short tune.
set(samples ${MONTARO_PROGRAM_DIR}/Datas/samples)
set(chord "0.15*(sin(2*PI*220*t)+sin(2*PI*277.2*t)+sin(2*PI*329.6*t))*(1-exp(-8*t))*exp(-0.3*t)")
set(tune "0.3*sin(2*PI*261.6*pow(2,floor(mod(t*2,6))/6)*t)*exp(-6*mod(t,0.5))")
add_custom_command(
  OUTPUT ${samples}/Fractal.mp4
  COMMAND ${CMAKE_COMMAND} -E make_directory ${samples}
  COMMAND montaro_ffmpeg -nostdin -y -f lavfi -i mandelbrot=size=320x240:rate=25:end_scale=0.5
          -f lavfi -i "aevalsrc='${chord}':s=44100:c=stereo" -t 6 -pix_fmt yuv420p ${samples}/Fractal.mp4
  DEPENDS montaro_ffmpeg
  VERBATIM)
add_custom_command(
  OUTPUT ${samples}/Tune.mp3
  COMMAND ${CMAKE_COMMAND} -E make_directory ${samples}
  COMMAND montaro_ffmpeg -nostdin -y -f lavfi -i "aevalsrc='${tune}':s=44100:c=stereo" -t 8 -b:a 128k
          ${samples}/Tune.mp3
  DEPENDS montaro_ffmpeg
  VERBATIM)
list(APPEND generated_data ${samples}/Fractal.mp4 ${samples}/Tune.mp3)

# The disc tools: dvdauthor and spumux (dvdauthor), mkisofs (genisoimage), cdrecord (wodim).
foreach(entry "author/dvdauthor=dvdauthor" "author/spumux=spumux" "cdrtools/mkisofs=genisoimage"
              "cdrtools/cdrecord=wodim")
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 tool)
  find_program(MONTARO_TOOL_${tool} ${tool})
  if(NOT MONTARO_TOOL_${tool})
    message(WARNING "${tool} is not installed: the disc run will report ${name} as missing (scripts/install-deps.sh installs it)")
    continue()
  endif()
  get_filename_component(folder ${MONTARO_PROGRAM_DIR}/${name} DIRECTORY)
  add_custom_command(
    OUTPUT ${MONTARO_PROGRAM_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
    COMMAND ${CMAKE_COMMAND} -E create_symlink ${MONTARO_TOOL_${tool}} ${MONTARO_PROGRAM_DIR}/${name}
    VERBATIM)
  list(APPEND generated_data ${MONTARO_PROGRAM_DIR}/${name})
endforeach()

add_custom_target(montaro_generated_data ALL DEPENDS ${generated_data})
add_dependencies(montaro_generated_data montaro_data)
