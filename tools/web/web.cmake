# The browser build's side of CMakeLists.txt: the libraries ./web built for WebAssembly
# (SUGARFALL_WEB_PREFIX) as the same targets the desktop build finds, and the site.
if(NOT SUGARFALL_WEB_PREFIX OR NOT EXISTS "${SUGARFALL_WEB_PREFIX}/.done")
  message(FATAL_ERROR "SUGARFALL_WEB_PREFIX must name the libraries ./web built")
endif()
set(web_lib "${SUGARFALL_WEB_PREFIX}/lib")
set(web_inc "${SUGARFALL_WEB_PREFIX}/include")

# Every object of the build, ours and the libraries', shares one threaded memory.
add_compile_options(-pthread)
add_link_options(-pthread)

function(sugarfall_web_library target file)
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES IMPORTED_LOCATION "${web_lib}/${file}")
  target_include_directories(${target} INTERFACE ${ARGN})
endfunction()

sugarfall_web_library(web::z libz.a "${web_inc}")
sugarfall_web_library(web::png libpng16.a "${web_inc}")
sugarfall_web_library(web::expat libexpat.a "${web_inc}")
sugarfall_web_library(web::freetype libfreetype.a "${web_inc}/freetype2")
sugarfall_web_library(web::harfbuzz libharfbuzz.a "${web_inc}/harfbuzz")
target_link_libraries(web::png INTERFACE web::z)
target_link_libraries(web::freetype INTERFACE web::z)
target_link_libraries(web::harfbuzz INTERFACE web::freetype)

sugarfall_web_library(SDL2::SDL2 libSDL2.a "${web_inc}/SDL2" "${web_inc}")
sugarfall_web_library(SDL2_image::SDL2_image libSDL2_image.a "${web_inc}/SDL2")
sugarfall_web_library(SDL2_ttf::SDL2_ttf libSDL2_ttf.a "${web_inc}/SDL2")
# By path: -lSDL2_mixer would be swapped for emscripten's own port without a word.
sugarfall_web_library(SDL2_mixer::SDL2_mixer libSDL2_mixer.a "${web_inc}/SDL2")
target_link_libraries(SDL2_image::SDL2_image INTERFACE SDL2::SDL2 web::png)
target_link_libraries(SDL2_ttf::SDL2_ttf INTERFACE SDL2::SDL2 web::harfbuzz web::freetype)
target_link_libraries(SDL2_mixer::SDL2_mixer INTERFACE SDL2::SDL2)
sugarfall_web_library(box2d::box2d libbox2d.a "${web_inc}")
sugarfall_web_library(Fontconfig::Fontconfig libfontconfig.a "${web_inc}")
target_link_libraries(Fontconfig::Fontconfig INTERFACE web::freetype web::expat)
sugarfall_web_library(ICU::uc libicuuc.a "${web_inc}")
sugarfall_web_library(ICU::data libicudata.a)
target_link_libraries(ICU::uc INTERFACE ICU::data)

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${web_inc}")
set(TWEENY_INCLUDE_DIR "${web_inc}")
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

add_compile_options(-Wno-deprecated-experimental-coroutine)

# emscripten's libc++ lacks a few C++20 pieces; platform/host/web/compat fills them in ahead of
# the standard headers, for every file of the build.
include_directories(BEFORE SYSTEM "${CMAKE_SOURCE_DIR}/platform/host/web/compat")

# SDL's audio resumes the page's audio context at the first gesture through these two
# JavaScript helpers, which emscripten leaves out unless asked (a file: CMake and the shell
# would read the "$" of their names).
# The game's link: a threaded module with a pool of workers ready for the warm-up and the
# other workers (a thread started on demand would begin only once the frame returns).
function(sugarfall_web_program target)
  # Growing memory costs the JavaScript side of threads a little; the game barely grows.
  target_link_options(${target} PRIVATE -Wno-pthreads-mem-growth
    -sPTHREAD_POOL_SIZE=8
    -sINITIAL_MEMORY=192MB -sALLOW_MEMORY_GROWTH=1
    -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
    -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1 -sFETCH=1
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/platform/host/web/library_funcs.json"
    -lidbfs.js
    "--pre-js=${CMAKE_SOURCE_DIR}/platform/host/web/page_runtime.js")
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS
    "${CMAKE_SOURCE_DIR}/platform/host/web/page_runtime.js")
  # The site (build/web/site): the page, the program, and the packed resources and fonts.
  add_custom_target(site ALL
    COMMAND "${CMAKE_SOURCE_DIR}/tools/web/site.sh" "$<TARGET_FILE_DIR:${target}>"
            "${CMAKE_BINARY_DIR}/site"
    DEPENDS ${target}
    COMMENT "Assembling the site" VERBATIM)
endfunction()

# bench/run's web step: the physics pile as a page of its own (build/web/bench/), built
# only when asked for (--target web_step).
function(sugarfall_web_bench)
  add_executable(web_step EXCLUDE_FROM_ALL bench/web_step.cpp bench/pile.cpp bench/pile_scene.cpp)
  target_link_libraries(web_step PRIVATE sugarfall_platform)
  target_link_options(web_step PRIVATE -Wno-pthreads-mem-growth -sPTHREAD_POOL_SIZE=2 -sINITIAL_MEMORY=64MB
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0
    "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/platform/host/web/library_funcs.json")
  set_target_properties(web_step PROPERTIES SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bench")
  add_custom_command(TARGET web_step POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_SOURCE_DIR}/tools/web/step_bench.html"
            "${CMAKE_BINARY_DIR}/bench/index.html" VERBATIM)
endfunction()

# The smoke test's check of where text may break (tools/web/text_check.cpp): Unicode's own
# test files through the browser build's boundaries, a page of its own in build/web/textcheck/.
function(sugarfall_web_text_check)
  add_executable(text_check tools/web/text_check.cpp)
  target_link_libraries(text_check PRIVATE sugarfall_platform)
  target_link_options(text_check PRIVATE -Wno-pthreads-mem-growth -sINITIAL_MEMORY=64MB
    -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=web,worker -sEXIT_RUNTIME=0 -sFORCE_FILESYSTEM=1)
  set_target_properties(text_check PROPERTIES SUFFIX ".js"
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/textcheck")
  add_custom_command(TARGET text_check POST_BUILD
    COMMAND "${CMAKE_COMMAND}" -E copy "${CMAKE_SOURCE_DIR}/tools/web/text_check.html"
            "${CMAKE_BINARY_DIR}/textcheck/index.html"
    COMMAND "${CMAKE_COMMAND}" -E copy "${SUGARFALL_WEB_PREFIX}/share/icu/cjdict.dat"
            "${CMAKE_BINARY_DIR}/textcheck/cjdict.dat" VERBATIM)
endfunction()
