dv_add_bench(BM_Sequencer SOURCES BM_Sequencer.cpp
    LIBS dv::engine_sequencer dv::engine_audioloop dv::engine_channel dv::audioio dv::foundation)
