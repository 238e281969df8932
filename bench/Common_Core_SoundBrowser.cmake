dv_add_bench(BM_SoundBrowser SOURCES BM_SoundBrowser.cpp LIBS dv::soundbrowser dv::coredata dv::foundation)
