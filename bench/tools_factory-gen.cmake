dv_add_bench(BM_DemoSong SOURCES BM_DemoSong.cpp
    LIBS dv::factorygen dv::engine_session dv::engine_sequencer dv::projectio_filerw dv::io_dataclasses dv::io_utils
         dv::engine_channel dv::engine_audioloop dv::audioio dv::coredata dv::data dv::common_consts dv::foundation)
