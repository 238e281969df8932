dv_add_bench(BM_Waveform SOURCES BM_Waveform.cpp LIBS dv::common_core_waveform dv::audioio dv::foundation)
