dv_add_bench(BM_SessionHistory SOURCES BM_SessionHistory.cpp
    LIBS dv::engine_session dv::engine_sequencer dv::engine_audioloop dv::engine_channel dv::foundation)
