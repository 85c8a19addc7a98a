# The fuzz targets and what each reads with: its entry point, the few game sources it needs and their
# libraries — never the whole game, so building them stays cheap. Used by fuzz/ (libFuzzer) and by
# tests/fuzz_corpus/ (the seed corpora replayed as tests).
set(TD_FUZZ_TARGETS document_reader save_text_reader remote_config_file data_file_reader script_parser video_clip)
set(TD_FUZZ_document_reader_LIBS td_store)
set(TD_FUZZ_save_text_reader_SOURCES foundation/save_handler.cpp)
set(TD_FUZZ_save_text_reader_LIBS td_store)
set(TD_FUZZ_remote_config_file_LIBS td_local)
set(TD_FUZZ_data_file_reader_SOURCES content/physics_settings.cpp)
set(TD_FUZZ_data_file_reader_LIBS td_engine)
set(TD_FUZZ_script_parser_SOURCES app/script_parser.cpp)
set(TD_FUZZ_script_parser_LIBS td_engine)
set(TD_FUZZ_video_clip_LIBS td_local)
# The clip opener also replays the game's own clips and the one kept for tests.
set(TD_FUZZ_video_clip_EXTRA_CORPUS ${PROJECT_SOURCE_DIR}/data/videos ${PROJECT_SOURCE_DIR}/data/promo
  ${PROJECT_SOURCE_DIR}/tests/data/videos)

# Adds the program `name` built from the target's entry point, its game sources and `extra` sources.
function(td_add_fuzz_program name target)
  set(sources ${PROJECT_SOURCE_DIR}/fuzz/${target}_fuzz.cpp ${ARGN})
  foreach(s IN LISTS TD_FUZZ_${target}_SOURCES)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/src/${s})
  endforeach()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${TD_FUZZ_${target}_LIBS})
endfunction()
