-- A PostgreSQL database of schema version 1, made by that release's migrations 1 to 1 and
-- filled with the upgrade tests' rows under them (its kept sums made by its own
-- triggers). Kept as it was: never made again from newer code.

CREATE TABLE apontamento (
    cdoperador character varying(12) NOT NULL,
    cdprocesso character varying(10) NOT NULL,
    dtapontamento date NOT NULL,
    vrhoras double precision NOT NULL
);

CREATE TABLE equipetrab (
    cdequipetrab character varying(10) NOT NULL,
    nmequipetrab character varying(50) NOT NULL
);

CREATE TABLE feriado (
    dtferiado date NOT NULL,
    nmferiado character varying(50)
);

CREATE TABLE operador (
    cdoperador character varying(12) NOT NULL,
    nmoperador character varying(40) NOT NULL,
    cdequipetrab character varying(10) NOT NULL,
    vrhorasdia double precision DEFAULT 8 NOT NULL
);

CREATE TABLE planoper (
    cdoperador character varying(12) NOT NULL,
    dtplamesequipe date NOT NULL,
    cdprocesso character varying(10) NOT NULL,
    cdequipetrab character varying(10) NOT NULL,
    vrperctempoest double precision NOT NULL
);

CREATE TABLE processo (
    cdprocesso character varying(10) NOT NULL,
    cdarvprocess character varying(20) NOT NULL,
    nmprocesso character varying(100) NOT NULL,
    cdnvprocesso integer NOT NULL
);

CREATE TABLE schema_version (
    version integer NOT NULL
);

INSERT INTO apontamento VALUES ('O1', 'P111', '2024-03-04', 8);
INSERT INTO apontamento VALUES ('O2', 'P111', '2024-03-05', 6);
INSERT INTO apontamento VALUES ('O2', 'P113', '2024-03-06', 2.5);
INSERT INTO apontamento VALUES ('O2', 'P113', '2024-03-31', 1);
INSERT INTO apontamento VALUES ('O1', 'P111', '2024-02-29', 8);
INSERT INTO apontamento VALUES ('O1', 'P111', '2024-04-01', 8);
INSERT INTO apontamento VALUES ('O3', 'P111', '2024-03-04', 8);
INSERT INTO apontamento VALUES ('O1', 'P114', '2024-04-03', 0.1);
INSERT INTO apontamento VALUES ('O3', 'P112', '2024-03-07', 3.25);

INSERT INTO equipetrab VALUES ('T1', 'Equipe Um');
INSERT INTO equipetrab VALUES ('T2', 'Equipe Dois');

INSERT INTO feriado VALUES ('2024-03-29', 'Paixão de Cristo');
INSERT INTO feriado VALUES ('2024-04-21', 'Tiradentes');

INSERT INTO operador VALUES ('O2', 'Bruno', 'T1', 6);
INSERT INTO operador VALUES ('O1', 'Ana', 'T1', 8);
INSERT INTO operador VALUES ('O3', 'Carla', 'T2', 8);

INSERT INTO planoper VALUES ('O1', '2024-03-01', 'P112', 'T1', 30);
INSERT INTO planoper VALUES ('O1', '2024-03-01', 'P111', 'T1', 20.4);
INSERT INTO planoper VALUES ('O2', '2024-03-01', 'P111', 'T1', 100);
INSERT INTO planoper VALUES ('O1', '2024-02-01', 'P113', 'T1', 50);
INSERT INTO planoper VALUES ('O3', '2024-04-01', 'P112', 'T2', 12.5);
INSERT INTO planoper VALUES ('O3', '2024-03-01', 'P113', 'T2', 33.3);

INSERT INTO processo VALUES ('P1', '01', 'Produção', 1);
INSERT INTO processo VALUES ('P11', '0101', 'Montagem', 2);
INSERT INTO processo VALUES ('P112', '010102', 'Montagem - Execução', 3);
INSERT INTO processo VALUES ('P111', '010101', 'Montagem - Preparação', 3);
INSERT INTO processo VALUES ('P113', '010103', 'Montagem - Inspeção', 3);
INSERT INTO processo VALUES ('P114', '010104', 'Montagem - Registro', 3);

INSERT INTO schema_version VALUES (1);

ALTER TABLE ONLY equipetrab
    ADD CONSTRAINT equipetrab_pkey PRIMARY KEY (cdequipetrab);

ALTER TABLE ONLY feriado
    ADD CONSTRAINT feriado_pkey PRIMARY KEY (dtferiado);

ALTER TABLE ONLY operador
    ADD CONSTRAINT operador_pkey PRIMARY KEY (cdoperador);

ALTER TABLE ONLY planoper
    ADD CONSTRAINT planoper_pkey PRIMARY KEY (cdoperador, dtplamesequipe, cdprocesso);

ALTER TABLE ONLY processo
    ADD CONSTRAINT processo_cdarvprocess_key UNIQUE (cdarvprocess);

ALTER TABLE ONLY processo
    ADD CONSTRAINT processo_pkey PRIMARY KEY (cdprocesso);

CREATE INDEX ix_apontamento_oper ON apontamento USING btree (cdoperador, dtapontamento);

CREATE INDEX ix_operador_equipe ON operador USING btree (cdequipetrab);

ALTER TABLE ONLY apontamento
    ADD CONSTRAINT apontamento_cdoperador_fkey FOREIGN KEY (cdoperador) REFERENCES operador(cdoperador);

ALTER TABLE ONLY apontamento
    ADD CONSTRAINT apontamento_cdprocesso_fkey FOREIGN KEY (cdprocesso) REFERENCES processo(cdprocesso);

ALTER TABLE ONLY operador
    ADD CONSTRAINT operador_cdequipetrab_fkey FOREIGN KEY (cdequipetrab) REFERENCES equipetrab(cdequipetrab);

ALTER TABLE ONLY planoper
    ADD CONSTRAINT planoper_cdequipetrab_fkey FOREIGN KEY (cdequipetrab) REFERENCES equipetrab(cdequipetrab);

ALTER TABLE ONLY planoper
    ADD CONSTRAINT planoper_cdoperador_fkey FOREIGN KEY (cdoperador) REFERENCES operador(cdoperador);

ALTER TABLE ONLY planoper
    ADD CONSTRAINT planoper_cdprocesso_fkey FOREIGN KEY (cdprocesso) REFERENCES processo(cdprocesso);

