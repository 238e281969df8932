dv_add_bench(BM_SongImport SOURCES BM_SongImport.cpp LIBS dv::media PkgConfig::FFMPEG)
